# cmake -DBUILD=... -DOUT=... -P BuildPackage.cmake
# Builds the Debian package from the build with CPack into OUT (not into the
# build folder, so a package a user made there is left alone) and unpacks it
# into OUT/root with dpkg-deb -x. It is never installed.
file (REMOVE_RECURSE "${OUT}")
execute_process (COMMAND cpack -G DEB --config "${BUILD}/CPackConfig.cmake" -B "${OUT}" COMMAND_ERROR_IS_FATAL ANY)

file (GLOB packages "${OUT}/*.deb")
list (LENGTH packages count)
if (NOT count EQUAL 1)
    message (FATAL_ERROR "expected one package in ${OUT}, found: ${packages}")
endif()

execute_process (COMMAND dpkg-deb -x "${packages}" "${OUT}/root" COMMAND_ERROR_IS_FATAL ANY)
