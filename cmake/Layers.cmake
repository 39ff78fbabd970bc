# Declared dependencies between the libraries of the house. Each library's
# include path is a folder of its own holding one link to its source folder,
# so a file sees the headers of its own library and of the libraries it
# declares (and what those declare), and an include across any other edge
# does not compile.
function(kalmora_headers target folder)
  set(view ${CMAKE_BINARY_DIR}/include-views/${target})
  get_filename_component(parent ${view}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${view}/${folder})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${view}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${view})
endfunction()

# Records a library and what it declares, for the check that every symbol a
# library takes from the house comes from a library it declares.
function(kalmora_record_layer name)
  set_property(GLOBAL APPEND PROPERTY KALMORA_LAYERS ${name})
  set_property(GLOBAL PROPERTY KALMORA_LAYER_DEPS_${name} "${ARGN}")
endfunction()

# kalmora_layer(NAME FOLDER SOURCES... DEPENDS libs...): a static library of
# one folder with the libraries it may use.
function(kalmora_layer name folder)
  cmake_parse_arguments(LAYER "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${LAYER_SOURCES})
  kalmora_headers(${name} ${folder})
  if(LAYER_DEPENDS)
    target_link_libraries(${name} PUBLIC ${LAYER_DEPENDS})
  endif()
  kalmora_record_layer(${name} ${LAYER_DEPENDS})
endfunction()
