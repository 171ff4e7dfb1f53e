# Run with cmake -P by the build (tools/mkupdate/CMakeLists.txt), after the packaged content is
# laid out in CONTENT (build/appdir/StreamingAssets):
#  1. the packaged archive: CONTENT made into "<BUNDLE>.7z" with the packaged version file
#     "conf/res_version.xml" (version PACKAGED), both put into CONTENT beside the loose content;
#  2. the sample update package of the local server: the samples with Main.lua changed so that
#     its start line names the update, packed again, laid over a copy of CONTENT and made into a
#     package folder (changed files only, the whole list) under
#     WWW/<client version>/<UPDATE as a resource number>/, plus an empty CDN file list under
#     WWW/<client version>/1/filelist.json.
# Variables: MKUPDATE, PACK (programs), SAMPLES, CONTENT, WORK, WWW, BUNDLE, PACKAGED, UPDATE.
foreach(var MKUPDATE PACK SAMPLES CONTENT WORK WWW BUNDLE PACKAGED UPDATE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "sample_content.cmake: ${var} is not set")
  endif()
endforeach()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN}: ${rc}\n${out}${err}")
  endif()
endfunction()

function(version_numbers text out_app out_res)
  string(REPLACE "." ";" parts "${text}")
  list(GET parts 0 major)
  list(GET parts 1 minor)
  list(GET parts 2 resource)
  math(EXPR app "${major} * 1000 + ${minor}")
  math(EXPR res "${major} * 10000000 + ${minor} * 10000 + ${resource}")
  set(${out_app} ${app} PARENT_SCOPE)
  set(${out_res} ${res} PARENT_SCOPE)
endfunction()

# 1. The packaged archive and version file.
file(REMOVE_RECURSE ${WORK}/packaged)
run(${MKUPDATE} --content ${CONTENT} --out ${WORK}/packaged --bundle-folder ${BUNDLE}
    --skip ${BUNDLE}.7z --skip conf/res_version.xml --version ${PACKAGED})
file(COPY ${WORK}/packaged/${BUNDLE}.7z DESTINATION ${CONTENT})
file(COPY ${WORK}/packaged/conf/res_version.xml DESTINATION ${CONTENT}/conf)

# 2. The sample update package.
version_numbers(${PACKAGED} app packaged_res)
version_numbers(${UPDATE} update_app update_res)
file(REMOVE_RECURSE ${WORK}/samples ${WORK}/content)
file(COPY ${SAMPLES}/ DESTINATION ${WORK}/samples)
file(READ ${WORK}/samples/lua/Main.lua main_lua)
string(REPLACE "\"Main.lua: Main started on \"" "\"Main.lua (update ${UPDATE}): Main started on \""
       changed "${main_lua}")
if(changed STREQUAL main_lua)
  message(FATAL_ERROR "sample_content.cmake: the start line of samples/lua/Main.lua has changed")
endif()
file(WRITE ${WORK}/samples/lua/Main.lua "${changed}")
file(COPY ${CONTENT}/ DESTINATION ${WORK}/content)
file(REMOVE ${WORK}/content/${BUNDLE}.7z ${WORK}/content/conf/res_version.xml)
run(${PACK} --source ${WORK}/samples --description ${WORK}/samples/pack.json
    --out ${WORK}/content/AssetBundle)
set(folder ${WWW}/${app}/${update_res})
file(REMOVE_RECURSE ${folder})
run(${MKUPDATE} --content ${WORK}/content --base ${CONTENT} --out ${folder} --bundle-folder ${BUNDLE}
    --skip ${BUNDLE}.7z --skip conf/res_version.xml)
file(WRITE ${WWW}/${app}/1/filelist.json "{\"FileList\":[]}")
message(STATUS "Sample update ${packaged_res} -> ${update_res} in ${folder}")
