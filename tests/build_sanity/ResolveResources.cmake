# Runs the build's resource check on a manifest and an asset folder, as the configure does.
# cmake -DSOURCE_ROOT=<checkout> -DMANIFEST=<file> -DASSET_ROOT=<dir> -DALLOW_MISSING=<bool> -P ResolveResources.cmake
include(${SOURCE_ROOT}/cmake/TonewickResources.cmake)
file(GLOB_RECURSE asset_files ${ASSET_ROOT}/*)
tonewick_resolve_resources(MANIFEST ${MANIFEST} ASSET_FILES ${asset_files} ALLOW_MISSING ${ALLOW_MISSING}
                           RESOLVED_VAR resolved FILES_VAR files)
list(LENGTH files count)
message(STATUS "resolved ${count} resource(s)")
