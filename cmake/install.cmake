# What `cmake --install` puts where, after the layout of relocatable
# applications:
#
#   bin/dictionary                 -> ../lib/dictionary/dictionary (a symbolic link)
#   bin/zipcat, bin/dictlookup, bin/mkdata
#   lib/dictionary/dictionary      the program, with its data folder beside it
#   lib/dictionary/data/           cfg/, page/, term/ (compiled by scripts/build-data)
#   lib/dictionary/dictionary.ini  only when the build has one (the data is
#                                  encrypted with its password)
#   share/applications, share/icons/hicolor, share/metainfo, share/man/man1
#
# The program finds its data through the real path of its executable, so the
# link in bin/ reaches the folder under lib/. Every path is relative to the
# prefix: DESTDIR and --prefix (say $HOME/.local) both work.
include(GNUInstallDirs)

set(DICT_PROGRAM_DIR "lib/dictionary" CACHE STRING "Folder, relative to the prefix, of the program and its data folder")
file(RELATIVE_PATH dict_program_dir_from_bin "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${DICT_PROGRAM_DIR}")

foreach(tool zipcat dictlookup mkdata)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
if(TARGET dictlookup)
  # Where dictlookup looks for the data folder when it is installed.
  target_compile_definitions(dictlookup PRIVATE DICT_DATA_FROM_BIN="${dict_program_dir_from_bin}/data")
endif()

if(TARGET dictionary_app)
  install(TARGETS dictionary_app RUNTIME DESTINATION ${DICT_PROGRAM_DIR})
  install(CODE "
    set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(MAKE_DIRECTORY \"\${bin}\")
    message(STATUS \"Installing: \${bin}/dictionary -> ${dict_program_dir_from_bin}/dictionary\")
    file(CREATE_LINK \"${dict_program_dir_from_bin}/dictionary\" \"\${bin}/dictionary\" SYMBOLIC)")

  # The data folder: compiled (or found up to date) at install time, from the
  # Mueller dictionary where mueller7-dict is installed, else from the sample.
  if(TARGET mkdata)
    install(CODE "
      execute_process(COMMAND \"${PROJECT_SOURCE_DIR}/scripts/build-data\" \"${PROJECT_BINARY_DIR}\"
                      RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR \"the data folder could not be compiled\")
      endif()")
  endif()
  install(DIRECTORY ${PROJECT_BINARY_DIR}/app/data DESTINATION ${DICT_PROGRAM_DIR}
          FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
          DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  install(FILES ${PROJECT_BINARY_DIR}/app/dictionary.ini DESTINATION ${DICT_PROGRAM_DIR} OPTIONAL)

  # The launcher, its icon and the AppStream description.
  install(FILES ${PROJECT_SOURCE_DIR}/desktop/dictionary.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/desktop/org.example.dictionary.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${PROJECT_SOURCE_DIR}/desktop/dictionary.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  # The sizes desktops ask for, rendered from the scalable icon.
  find_program(RSVG_CONVERT rsvg-convert)
  if(RSVG_CONVERT)
    set(icon_pngs)
    foreach(size 16 22 24 32 48 64 128 256)
      set(png ${PROJECT_BINARY_DIR}/icons/${size}x${size}/dictionary.png)
      add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/icons/${size}x${size}
        COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${PROJECT_SOURCE_DIR}/desktop/dictionary.svg
        DEPENDS ${PROJECT_SOURCE_DIR}/desktop/dictionary.svg
        COMMENT "Rendering the ${size}x${size} icon")
      list(APPEND icon_pngs ${png})
      install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
    add_custom_target(dictionary_icons ALL DEPENDS ${icon_pngs})
  else()
    message(STATUS "rsvg-convert (package librsvg2-bin) not found: only the scalable icon is installed")
  endif()
endif()

# Manual pages, written in roff.
file(GLOB dict_manual_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*.1)
install(FILES ${dict_manual_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
