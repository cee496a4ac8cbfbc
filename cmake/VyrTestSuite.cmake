# vyr_add_test_suite (<area> [OWN_MAIN] [SOURCES file...] [LINK target...]
#                     [DEPENDS target...] [PROPERTIES prop value...])
#
# Adds the suite of one area: the executable vyr_tests_<area> from the .cpp
# files in tests/<area>/ and the SOURCES given, with the tests' common main
# (one JUCE initialisation per run) unless the area brings its own (OWN_MAIN). CTest
# lists each of its tests on its own, labelled <area>; PROPERTIES adds test
# properties of the area's own (a fixture, say). DEPENDS names what must be
# built before the suite can run (the bundles it loads, the programs it
# starts).
find_package (GTest REQUIRED)
include (GoogleTest)

function (vyr_add_test_suite area)
    cmake_parse_arguments (PARSE_ARGV 1 suite "OWN_MAIN" "" "SOURCES;LINK;DEPENDS;PROPERTIES")

    set (tests_dir "${PROJECT_SOURCE_DIR}/tests")
    file (GLOB area_sources CONFIGURE_DEPENDS "${tests_dir}/${area}/*.cpp")

    if (NOT suite_OWN_MAIN)
        list (APPEND area_sources "${tests_dir}/support/TestMain.cpp")
    endif()

    set (target "vyr_tests_${area}")
    add_executable (${target} ${area_sources} ${suite_SOURCES})
    target_include_directories (${target} PRIVATE "${tests_dir}")
    target_link_libraries (${target} PRIVATE ${suite_LINK} GTest::gtest)

    if (suite_DEPENDS)
        add_dependencies (${target} ${suite_DEPENDS})
    endif()

    # Tests are listed when CTest runs, not at build time: listing runs the
    # executable, which for the hosting suites means a display and the
    # bundles it loads.
    gtest_discover_tests (${target}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS ${area} ${suite_PROPERTIES})
endfunction()
