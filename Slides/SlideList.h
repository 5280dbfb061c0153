#pragma once
// The slides of a presentation in file order; owns them.
//
// A file may hold a great many slides that hold nothing. Such a slide, as it
// was read, is kept as an empty place rather than as a slide object, so that
// loading it costs a pointer instead of a slide with its handlers and play
// state. Changing access makes the slide at an empty place on first use;
// reading access sees a shared slide that holds nothing.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "Slides/Slide.h"

class TSlideList {
public:
  std::size_t size() const { return Items_.size(); }
  bool empty() const { return Items_.empty(); }

  // The slide at Index (in range); made when its place is empty.
  TSlide* operator[](std::size_t Index);
  const TSlide* operator[](std::size_t Index) const;
  // The same, range-checked (std::out_of_range).
  TSlide* at(std::size_t Index);
  const TSlide* at(std::size_t Index) const;

  // Appends Slide as it is.
  void push_back(std::unique_ptr<TSlide> Slide);
  // Appends a slide just read from a file: one that holds nothing is kept as
  // an empty place (Slide must not be used by the caller afterwards).
  void AppendLoaded(std::unique_ptr<TSlide> Slide);

  // The window every slide is played in, also those made later.
  void SetWindow(PlayerWindow* Window);

  // Iteration yields slide pointers, as indexing does.
  template <typename List, typename Pointer>
  class Iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Pointer;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Pointer;
    Iterator(List* Owner, std::size_t Index) : Owner_(Owner), Index_(Index) {}
    Pointer operator*() const { return (*Owner_)[Index_]; }
    Iterator& operator++() {
      ++Index_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator Before = *this;
      ++Index_;
      return Before;
    }
    bool operator==(const Iterator& Other) const { return Index_ == Other.Index_; }

  private:
    List* Owner_;
    std::size_t Index_;
  };
  Iterator<TSlideList, TSlide*> begin() { return {this, 0}; }
  Iterator<TSlideList, TSlide*> end() { return {this, Items_.size()}; }
  Iterator<const TSlideList, const TSlide*> begin() const { return {this, 0}; }
  Iterator<const TSlideList, const TSlide*> end() const { return {this, Items_.size()}; }

private:
  std::vector<std::unique_ptr<TSlide>> Items_;  // null: a slide that holds nothing
  PlayerWindow* Window_ = nullptr;              // not owned
};
