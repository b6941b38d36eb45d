# Installing Lumarix as a Debian program: the two executables, a desktop entry,
# the icon, the manual page of lumarix-match (made from its --help with help2man),
# the sample images, and a Debian package made by CPack whose dependencies come
# from the binaries.
include(GNUInstallDirs)

install(TARGETS lumarix-match RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(LUMARIX_BUILD_APP)
  install(TARGETS lumarix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES data/lumarix.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES data/lumarix.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()
install(FILES samples/reference_marble.png samples/target_plain.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lumarix/samples)

find_program(HELP2MAN help2man)
find_program(GZIP gzip)
# The manual page of `program`, made from its --help and --version and the
# sections in data/<program>.h2m.
function(lumarix_man_page program)
  set(page ${CMAKE_BINARY_DIR}/${program}.1)
  add_custom_command(
    OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0 QT_QPA_PLATFORM=offscreen
            ${HELP2MAN} --no-info --section=1 --include=${PROJECT_SOURCE_DIR}/data/${program}.h2m
            --output=${page} $<TARGET_FILE:${program}>
    COMMAND ${GZIP} -9 -n -f ${page}
    DEPENDS ${program} ${PROJECT_SOURCE_DIR}/data/${program}.h2m
    COMMENT "Manual page of ${program} from its --help")
  add_custom_target(${program}-man ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
if(HELP2MAN AND GZIP)
  lumarix_man_page(lumarix-match)
  if(LUMARIX_BUILD_APP)
    lumarix_man_page(lumarix)
  endif()
else()
  message(STATUS "help2man or gzip not found: no manual pages")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumarix)
set(CPACK_PACKAGE_VENDOR "Lumarix")
set(CPACK_PACKAGE_CONTACT "Lumarix <${LUMARIX_CONTACT_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "gives a texture the tone and colour of a reference image")
set(CPACK_PACKAGE_DESCRIPTION
    "Lumarix converts a target and a reference image to CIE L*a*b*, moves each channel of the\n"
    "target to the reference's mean and deviation, can deepen dark veins and boost lightness\n"
    "detail at two scales, and saves PNG, JPEG, TIFF, TGA or BMP at 8 or 16 bits. It has a\n"
    "desktop application with a live preview and lumarix-match for batch work.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# OpenCV's image codecs are loaded when a file needs them, not linked, so the shared-library
# scan does not see them: the package names them (Debian's package of that soname version).
get_target_property(LUMARIX_IMGCODECS_SONAME opencv_imgcodecs IMPORTED_SONAME_RELEASE)
string(REGEX REPLACE "^.*\\.so\\.([0-9]+)$" "\\1" LUMARIX_IMGCODECS_VERSION "${LUMARIX_IMGCODECS_SONAME}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libopencv-imgcodecs${LUMARIX_IMGCODECS_VERSION}")
set(CPACK_STRIP_FILES ON)
include(CPack)
