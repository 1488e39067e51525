# The one version of every program: project(VERSION) written into a generated header that
# velmora-cli, velmora-server and the app include as <velmora/Version.h>.
configure_file(${CMAKE_CURRENT_LIST_DIR}/Version.h.in ${CMAKE_BINARY_DIR}/generated/velmora/Version.h @ONLY)
add_library(velmora_version INTERFACE)
target_include_directories(velmora_version INTERFACE ${CMAKE_BINARY_DIR}/generated)

# The day this version was released (AppStream metainfo, Debian changelog).
set(VELMORA_RELEASE_DATE 2026-12-13)
