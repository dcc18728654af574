# Warnings on and treated as errors for every target of the project.
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Werror)
# GCC 12's -Wrestrict misfires on std::string's operator+ once it is inlined
# (an optimised build reports overlaps of 2^63 bytes in char_traits::copy);
# that check is off there. GCC 13 no longer reports it.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict)
endif()

# A plug-in exports its entry points and nothing else: every plug-in links with
# the contract's one version script.
function(refimport_plugin target)
  set(mapfile ${PROJECT_SOURCE_DIR}/contract/plugin.map)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    PREFIX "lib"
    # Beside the platform library in the build tree; installed in
    # lib/refimport/, below the lib/ that holds it.
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "$ORIGIN:$ORIGIN/..")
  target_link_options(${target} PRIVATE "-Wl,--version-script=${mapfile}")
  # clang leaves the sanitizer runtime to the executable, so a sanitized
  # plug-in has undefined symbols until it is loaded.
  if(NOT (REFIMPORT_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"))
    target_link_options(${target} PRIVATE "-Wl,--no-undefined")
  endif()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${mapfile})
endfunction()
