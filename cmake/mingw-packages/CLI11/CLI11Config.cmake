# CLI11 for the Windows build: the build machine's headers (see ../HostHeaders.cmake).
include("${CMAKE_CURRENT_LIST_DIR}/../HostHeaders.cmake")
kv_host_header_library(CLI11::CLI11 /usr/include/CLI)
set(CLI11_FOUND TRUE)
