# The layers of the host, and what each target may see. A target's include
# path is a view of its own: a folder of links to the source folders it may
# include from, which are its own and those of the layers it links, and
# nothing else. An include of a layer above, or beside, fails to compile; a
# link to a layer that is not below fails to configure. Every target's view
# is written to ${GAUGE_LAYERS_FILE}, which the test command's layer check
# reads (tests/layers/check_layers.py).
#
# The host's layers, lowest first. Those before `emu` need no CPU: the tool
# process links only them.
set(GAUGE_LAYERS model pe inspect render protocol isolation session emu panel module gauge check worker)
set(GAUGE_CPU_LAYERS emu panel module gauge check worker)
set(GAUGE_LAYERS_FILE ${CMAKE_BINARY_DIR}/layers.txt)
file(WRITE ${GAUGE_LAYERS_FILE} "order ${GAUGE_LAYERS}\ncpu ${GAUGE_CPU_LAYERS}\n")

# What every target sees: the records the modules and the host share, and
# the host's names for the support library's errors and numbers.
set(GAUGE_BASE_FOLDERS framework host/common.h)

# gauge_view(TARGET FOLDERS folder... [LINKS target...]): TARGET's include
# path sees FOLDERS (relative to the source root) and what every target of
# LINKS sees.
function(gauge_view target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FOLDERS;LINKS")
  set(sees ${GAUGE_BASE_FOLDERS} ${arg_FOLDERS})
  foreach(link IN LISTS arg_LINKS)
    get_property(linked TARGET ${link} PROPERTY GAUGE_SEES)
    list(APPEND sees ${linked})
  endforeach()
  list(REMOVE_DUPLICATES sees)
  list(SORT sees)
  set_property(TARGET ${target} PROPERTY GAUGE_SEES ${sees})
  set(view ${CMAKE_BINARY_DIR}/views/${target})
  file(REMOVE_RECURSE ${view})
  # A folder already linked holds its subfolders: they get no link of their
  # own, which would be written into the source tree through it.
  set(linked_folders "")
  foreach(path IN LISTS sees)
    set(inside FALSE)
    foreach(folder IN LISTS linked_folders)
      cmake_path(IS_PREFIX folder ${path} NORMALIZE inside)
      if(inside)
        break()
      endif()
    endforeach()
    if(inside)
      continue()
    endif()
    cmake_path(GET path PARENT_PATH parent)
    file(MAKE_DIRECTORY ${view}/${parent})
    file(CREATE_LINK ${GAUGE_SOURCE_ROOT}/${path} ${view}/${path} SYMBOLIC)
    list(APPEND linked_folders ${path})
  endforeach()
  target_include_directories(${target} PRIVATE ${view})
  string(REPLACE ";" " " folders "${arg_FOLDERS}")
  string(REPLACE ";" " " links "${arg_LINKS}")
  string(REPLACE ";" " " seen "${sees}")
  file(APPEND ${GAUGE_LAYERS_FILE} "target ${target}\n  folders ${folders}\n  links ${links}\n  sees ${seen}\n")
endfunction()

# host_layer(NAME [LINKS layer...] [LIBRARIES library...]): the library
# host_NAME of the folder host/NAME, linking the host layers LINKS (each
# below it) and the outside LIBRARIES.
function(host_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LINKS;LIBRARIES")
  list(FIND GAUGE_LAYERS ${name} own)
  if(own EQUAL -1)
    message(FATAL_ERROR "host/${name} is no layer of GAUGE_LAYERS")
  endif()
  set(links support_core)
  foreach(layer IN LISTS arg_LINKS)
    list(FIND GAUGE_LAYERS ${layer} below)
    if(below EQUAL -1 OR NOT below LESS own)
      message(FATAL_ERROR "host/${name} may not link host/${layer}: a layer links only layers below it (${GAUGE_LAYERS})")
    endif()
    list(APPEND links host_${layer})
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${GAUGE_SOURCE_ROOT}/host/${name}/*.cpp)
  add_library(host_${name} STATIC ${sources})
  target_link_libraries(host_${name} PUBLIC ${links} ${arg_LIBRARIES})
  gauge_view(host_${name} FOLDERS host/${name} LINKS ${links} ${arg_LIBRARIES})
endfunction()
