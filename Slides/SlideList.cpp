/*
 * Hands out slides by index: mutable access makes the slide at an empty place on first use and
 * gives it the list's window, while const access returns one shared blank slide instead.
 * AppendLoaded turns a loaded slide that holds nothing into an empty place, and SetWindow updates
 * every existing slide.
 */
#include "Slides/SlideList.h"

#include <stdexcept>

TSlide* TSlideList::operator[](std::size_t Index) {
  // Index is not checked here; at checks it first.
  std::unique_ptr<TSlide>& Item = Items_[Index];
  if (!Item) {
    Item = std::make_unique<TSlide>();
    Item->SetWindow(Window_);
  }
  return Item.get();
}

const TSlide* TSlideList::operator[](std::size_t Index) const {
  // Shared by every empty place, so const access never allocates.
  static const TSlide Blank;
  const std::unique_ptr<TSlide>& Item = Items_[Index];
  return Item ? Item.get() : &Blank;
}

TSlide* TSlideList::at(std::size_t Index) {
  if (Index >= Items_.size()) throw std::out_of_range("slide index out of range");
  return (*this)[Index];
}

const TSlide* TSlideList::at(std::size_t Index) const {
  if (Index >= Items_.size()) throw std::out_of_range("slide index out of range");
  return (*this)[Index];
}

void TSlideList::push_back(std::unique_ptr<TSlide> Slide) { Items_.push_back(std::move(Slide)); }

void TSlideList::AppendLoaded(std::unique_ptr<TSlide> Slide) {
  if (Slide->HoldsNothing()) Slide.reset();
  Items_.push_back(std::move(Slide));
}

void TSlideList::SetWindow(PlayerWindow* Window) {
  // Stored so that slides made later at empty places get this window too.
  Window_ = Window;
  for (const std::unique_ptr<TSlide>& Item : Items_)
    if (Item) Item->SetWindow(Window);
}
