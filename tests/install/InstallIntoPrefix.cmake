# cmake -DBUILD=... -DPREFIX=... -DMANIFEST=... -P InstallIntoPrefix.cmake
# A fresh `cmake --install` of the build into a scratch prefix, and a copy of
# the list of files it wrote.
file (REMOVE_RECURSE "${PREFIX}")
execute_process (COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}" COMMAND_ERROR_IS_FATAL ANY)
file (COPY_FILE "${BUILD}/install_manifest.txt" "${MANIFEST}")
