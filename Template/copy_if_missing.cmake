# cmake -DSOURCE=<file> -DTARGET=<file> -P copy_if_missing.cmake
# Copies SOURCE to TARGET only when TARGET does not exist: a file the user
# has been changing is never replaced by a fresh one.
if(NOT SOURCE OR NOT TARGET)
  message(FATAL_ERROR "copy_if_missing: SOURCE and TARGET are required")
endif()
if(EXISTS "${TARGET}")
  return()
endif()
get_filename_component(target_dir "${TARGET}" DIRECTORY)
file(MAKE_DIRECTORY "${target_dir}")
# Copied under a temporary name and renamed, so an interrupted build never
# leaves a half-written database where the program looks for it.
file(COPY_FILE "${SOURCE}" "${TARGET}.part")
file(RENAME "${TARGET}.part" "${TARGET}")
