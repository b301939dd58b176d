# Copies the sample collection into the bundle directory. TEVRA.INI is copied only when the
# bundle has none yet, so options saved by the user survive a rebuild.
file(GLOB_RECURSE files RELATIVE "${SRC}" "${SRC}/*")
foreach(f IN LISTS files)
  if(f STREQUAL "TEVRA.INI" AND EXISTS "${DST}/${f}")
    continue()
  endif()
  get_filename_component(dir "${DST}/${f}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  file(COPY_FILE "${SRC}/${f}" "${DST}/${f}" ONLY_IF_DIFFERENT)
endforeach()
