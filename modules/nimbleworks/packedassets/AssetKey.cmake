# The 32-byte key of the packed asset archive, shared by the pack tool that writes "assets.pak"
# and the reader built into the plug-in. The archive only keeps the skin's files from being
# picked out of the bundle with a file browser; the key travels inside every binary, so it is
# no secret. Set your own with -DTONEWICK_ASSET_KEY=<64 hex digits>; the tool and the reader
# always take it from here, so an archive and the binary built with it match.
include_guard(GLOBAL)

set(TONEWICK_ASSET_KEY "5af9824b3f73f25fb65c2a4f337e3ea824fda92a16c1c1d14448b742d974254f"
    CACHE STRING "Key of the packed asset archive: 64 hex digits (32 bytes)")

if(NOT TONEWICK_ASSET_KEY MATCHES "^[0-9a-fA-F]+$")
  message(FATAL_ERROR "TONEWICK_ASSET_KEY must be hex digits only")
endif()
string(LENGTH "${TONEWICK_ASSET_KEY}" tonewick_asset_key_length)
if(NOT tonewick_asset_key_length EQUAL 64)
  message(FATAL_ERROR "TONEWICK_ASSET_KEY must have 64 hex digits (32 bytes)")
endif()

# Sets <out> to the compile definition that carries the key into the unit that defines it.
function(tonewick_asset_key_definition out)
  set(${out} "TONEWICK_ASSET_KEY_HEX=\"${TONEWICK_ASSET_KEY}\"" PARENT_SCOPE)
endfunction()
