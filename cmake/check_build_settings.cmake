# cmake -DBUILD_DIR=<build folder> -P check_build_settings.cmake
# The build's settings (service address, version, links) reach only the files that read them,
# through generated headers: a setting defined on compile command lines makes every file that
# carries it rebuild when it changes.
file(READ ${BUILD_DIR}/compile_commands.json commands)
if(NOT commands MATCHES "api_client\\.cpp")
    message(FATAL_ERROR "compile_commands.json lists no api_client.cpp: nothing was checked")
endif()
string(REGEX MATCHALL
    "-DKESTROVA_(API_SCHEME|API_HOST|API_PORT|APP_VERSION|BUILD_NUMBER|WEB_SITE|ACCOUNT_DELETION_URL|CUSTOMER_SERVICE_URL|SUPPORT_EMAIL|IPHONE_APP_URL)="
    defined "${commands}")
if(defined)
    list(REMOVE_DUPLICATES defined)
    message(FATAL_ERROR "build settings defined on compile command lines (${defined}); "
        "they belong in the generated headers under ${BUILD_DIR}/generated/build_settings")
endif()
file(READ ${BUILD_DIR}/generated/build_settings/service_origin.h origin)
if(NOT origin MATCHES "#define KESTROVA_API_PORT ${PORT}\n")
    message(FATAL_ERROR "service_origin.h does not hold the configured port ${PORT}")
endif()
