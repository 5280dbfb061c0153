# The rare picture formats: metafiles (drawn as vectors), EPS previews,
# Autodesk Animator, Paint Shop Pro and Arts & Letters.
target_sources(lmo_pictures PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Metafile/MetafileDib.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Metafile/MetafileText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Metafile/MetafileCanvas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Metafile/MetafileWmf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Metafile/MetafileEmf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Legacy/EpsPreview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Legacy/AutodeskCel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Legacy/AutodeskFlic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Legacy/PaintShopPro.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Legacy/ArtsLetters.cpp
)
