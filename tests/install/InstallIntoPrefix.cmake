# cmake -DBUILD=... -DPREFIX=... -P InstallIntoPrefix.cmake
# A fresh `cmake --install` of the build into a scratch prefix.
file (REMOVE_RECURSE "${PREFIX}")
execute_process (COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}" COMMAND_ERROR_IS_FATAL ANY)
