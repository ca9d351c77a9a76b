# Runs the cross-built Windows programs under wine, in a wine prefix of this
# build's own: CMAKE_CROSSCOMPILING_EMULATOR becomes the script wine-run in
# the build folder, which every test and every test discovery goes through.
if(NOT CMAKE_CROSSCOMPILING OR NOT WIN32 OR NOT KAGEO_WINE)
  return()
endif()
get_filename_component(_kageo_wine_dir ${KAGEO_WINE} DIRECTORY)
find_program(KAGEO_WINESERVER NAMES wineserver64 wineserver HINTS ${_kageo_wine_dir} /usr/lib/wine)
find_program(KAGEO_FLOCK flock REQUIRED)
set(KAGEO_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
# Seconds the wine server stays up after its last program ends.
set(KAGEO_WINE_PERSIST 30)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE
               @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
