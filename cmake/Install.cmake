include(CMakePackageConfigHelpers)

# On Windows the module stays beside the host. On Linux it goes to lib/, together with the stand-ins that both link.
if(WIN32)
    set(module_folder bin)
else()
    set(module_folder lib)
    set_target_properties(morvelt PROPERTIES INSTALL_RPATH $ORIGIN)
    set_target_properties(morvelt-host PROPERTIES INSTALL_RPATH $ORIGIN/../lib)
    install(TARGETS morvelt_standins LIBRARY DESTINATION lib)
endif()

# find_package(Morvelt) gives Morvelt::api to compile against, and Morvelt::module as the file to load.
set_target_properties(morvelt_api PROPERTIES EXPORT_NAME api)
set_target_properties(morvelt PROPERTIES EXPORT_NAME module)
target_compile_features(morvelt_api INTERFACE cxx_std_20)
install(TARGETS morvelt_api morvelt EXPORT Morvelt LIBRARY DESTINATION ${module_folder} INCLUDES DESTINATION include)
install(TARGETS morvelt-host RUNTIME DESTINATION bin)
install(DIRECTORY include/morvelt DESTINATION include)

set(package_folder lib/cmake/Morvelt)
install(EXPORT Morvelt NAMESPACE Morvelt:: FILE MorveltConfig.cmake DESTINATION ${package_folder})
write_basic_package_version_file(MorveltConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/MorveltConfigVersion.cmake DESTINATION ${package_folder})
