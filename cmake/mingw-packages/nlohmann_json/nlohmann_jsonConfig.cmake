# nlohmann-json for the Windows build: the build machine's headers (see ../HostHeaders.cmake).
include("${CMAKE_CURRENT_LIST_DIR}/../HostHeaders.cmake")
kv_host_header_library(nlohmann_json::nlohmann_json /usr/include/nlohmann)
set(nlohmann_json_FOUND TRUE)
