# Copies the sample collection into the bundle directory. TEVRA.INI is copied only when the
# bundle has none yet, so options saved by the user survive a rebuild. The script that redraws
# the pictures stays behind. ".exe" files are programs that document links start directly, so
# they are made executable even when an earlier copy with the same contents was not.
file(GLOB_RECURSE files RELATIVE "${SRC}" "${SRC}/*")
foreach(f IN LISTS files)
  if(f STREQUAL "make_images.sh")
    continue()
  endif()
  if(f STREQUAL "TEVRA.INI" AND EXISTS "${DST}/${f}")
    continue()
  endif()
  get_filename_component(dir "${DST}/${f}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  file(COPY_FILE "${SRC}/${f}" "${DST}/${f}" ONLY_IF_DIFFERENT)
  if(f MATCHES "\\.exe$")
    file(CHMOD "${DST}/${f}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
         GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
