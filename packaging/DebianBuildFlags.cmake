# The distribution's build flags (dpkg-buildflags, with every hardening feature), so the programs
# in the package are built as Debian builds its own: fortified functions, stack protector,
# read-only relocations bound at load time (-z relro -z now). Read once at configure time.
option(VELMORA_DEB_BUILDFLAGS "Compile and link with the flags of dpkg-buildflags (hardening=+all)" ON)
if(VELMORA_DEB_BUILDFLAGS)
    find_program(DPKG_BUILDFLAGS dpkg-buildflags)
    if(DPKG_BUILDFLAGS)
        set(ENV{DEB_BUILD_MAINT_OPTIONS} "hardening=+all")
        foreach(kind CPPFLAGS CFLAGS CXXFLAGS LDFLAGS)
            execute_process(COMMAND ${DPKG_BUILDFLAGS} --get ${kind}
                OUTPUT_VARIABLE deb_${kind} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
            # The build type chooses the optimisation and debug level; the prefix map is the
            # package builder's concern.
            string(REPLACE " " ";" words "${deb_${kind}}")
            list(FILTER words EXCLUDE REGEX "^-(O[0-9s]?|g)$")
            list(JOIN words " " deb_${kind})
            string(REGEX REPLACE "-ffile-prefix-map=[^ ]*" "" deb_${kind} "${deb_${kind}}")
            string(STRIP "${deb_${kind}}" deb_${kind})
        endforeach()
        string(APPEND CMAKE_C_FLAGS " ${deb_CPPFLAGS} ${deb_CFLAGS}")
        string(APPEND CMAKE_CXX_FLAGS " ${deb_CPPFLAGS} ${deb_CXXFLAGS}")
        foreach(kind EXE SHARED MODULE)
            string(APPEND CMAKE_${kind}_LINKER_FLAGS " ${deb_LDFLAGS}")
        endforeach()
        message(STATUS "dpkg-buildflags: ${deb_CPPFLAGS} ${deb_CXXFLAGS} | ${deb_LDFLAGS}")
    else()
        message(STATUS "dpkg-buildflags not found: building without the distribution's hardening flags")
    endif()
endif()
