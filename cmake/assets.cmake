# Build-time art and sound: SVG -> PNG (rsvg-convert) -> atlases (zl_atlaspack), and sound
# definitions -> WAV (sox, espeak-ng). Everything lands in ${CMAKE_BINARY_DIR}/assets; nothing
# generated is committed. Conventions and file formats: docs/ART.md.
#
# Included from the top-level CMakeLists. Target `zulan_assets` (part of ALL); `zulan` depends
# on it. The wiring to other targets is deferred to the end of the top-level directory, so this
# file works whether it is included before or after the targets.
include_guard(GLOBAL)

set(ZULAN_ART_DIR "${CMAKE_SOURCE_DIR}/content/art")
set(ZULAN_SOUND_DIR "${CMAKE_SOURCE_DIR}/content/sounds")
set(ZULAN_ASSET_OUT "${CMAKE_BINARY_DIR}/assets")
# 96 dpi makes one SVG user unit (px) one raster px at scale 1, whatever units the file uses.
set(ZULAN_ART_DPI 96)

add_subdirectory("${CMAKE_SOURCE_DIR}/tools" "${CMAKE_BINARY_DIR}/tools")

find_program(ZULAN_RSVG_CONVERT rsvg-convert)
find_program(ZULAN_SOX sox)
find_program(ZULAN_ESPEAK espeak-ng)
find_program(ZULAN_BASH bash REQUIRED)

set(_zl_asset_outputs "")

# --- Art ------------------------------------------------------------------------------------
file(GLOB_RECURSE _zl_svgs CONFIGURE_DEPENDS "${ZULAN_ART_DIR}/*.svg")
file(GLOB _zl_atlas_options CONFIGURE_DEPENDS "${ZULAN_ART_DIR}/*/atlas.json")
list(SORT _zl_svgs)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_zl_atlas_options})

# Raster zoom of one sprite from its atlas.json: sprite "scale", else atlas "scale", else 1.
# A broken file is left for the packer to report with a proper message at build time.
function(_zl_sprite_zoom options_file sprite out_var)
  set(zoom 1)
  if(EXISTS "${options_file}")
    file(READ "${options_file}" text)
    string(JSON atlas_scale ERROR_VARIABLE err GET "${text}" scale)
    if(NOT err AND atlas_scale MATCHES "^[0-9.]+$")
      set(zoom ${atlas_scale})
    endif()
    string(JSON sprite_scale ERROR_VARIABLE err GET "${text}" sprites "${sprite}" scale)
    if(NOT err AND sprite_scale MATCHES "^[0-9.]+$")
      set(zoom ${sprite_scale})
    endif()
  endif()
  set(${out_var} ${zoom} PARENT_SCOPE)
endfunction()

set(_zl_manifest "# atlas\tname\tsvg\tpng\n")
set(_zl_atlases "")
if(_zl_svgs AND NOT ZULAN_RSVG_CONVERT)
  message(WARNING "rsvg-convert not found (Debian package librsvg2-bin, installed by scripts/setup): "
                  "no atlases are built")
  set(_zl_svgs "")
endif()
foreach(svg IN LISTS _zl_svgs)
  file(RELATIVE_PATH rel "${ZULAN_ART_DIR}" "${svg}")
  string(REGEX MATCH "^[^/]+" atlas "${rel}")
  if(rel STREQUAL atlas)
    message(WARNING "${svg}: art must sit in an atlas folder, content/art/<atlas>/<sprite>.svg; skipped")
    continue()
  endif()
  get_filename_component(name "${svg}" NAME_WE)
  string(REGEX REPLACE "\\.svg$" ".png" rel_png "${rel}")
  set(png "${ZULAN_ASSET_OUT}/raster/${rel_png}")
  get_filename_component(png_dir "${png}" DIRECTORY)
  _zl_sprite_zoom("${ZULAN_ART_DIR}/${atlas}/atlas.json" "${name}" zoom)
  add_custom_command(
    OUTPUT "${png}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${png_dir}"
    COMMAND "${ZULAN_RSVG_CONVERT}" --dpi-x ${ZULAN_ART_DPI} --dpi-y ${ZULAN_ART_DPI}
            --zoom ${zoom} --format png --output "${png}" "${svg}"
    DEPENDS "${svg}"
    COMMENT "Rasterising content/art/${rel}"
    VERBATIM)
  file(RELATIVE_PATH rel_svg "${CMAKE_SOURCE_DIR}" "${svg}")
  string(APPEND _zl_manifest "${atlas}\t${name}\t${rel_svg}\t${png}\n")
  list(APPEND _zl_pngs_${atlas} "${png}")
  list(APPEND _zl_atlases "${atlas}")
endforeach()
list(REMOVE_DUPLICATES _zl_atlases)

# Every sprite of every atlas, so the packer can refuse a name used twice anywhere. Written only
# when its text changes.
set(_zl_manifest_file "${ZULAN_ASSET_OUT}/sprites.tsv")
file(GENERATE OUTPUT "${_zl_manifest_file}" CONTENT "${_zl_manifest}")

set(_zl_atlas_dir "${ZULAN_ASSET_OUT}/atlas")
foreach(atlas IN LISTS _zl_atlases)
  set(options_file "${ZULAN_ART_DIR}/${atlas}/atlas.json")
  set(options_args "")
  set(options_dep "")
  if(EXISTS "${options_file}")
    set(options_args --options "${options_file}")
    set(options_dep "${options_file}")
  endif()
  add_custom_command(
    OUTPUT "${_zl_atlas_dir}/${atlas}.png" "${_zl_atlas_dir}/${atlas}.json"
    COMMAND zl_atlaspack --manifest "${_zl_manifest_file}" --atlas "${atlas}"
            --out "${_zl_atlas_dir}" ${options_args}
    DEPENDS zl_atlaspack "${_zl_manifest_file}" ${_zl_pngs_${atlas}} ${options_dep}
    COMMENT "Packing atlas ${atlas}"
    VERBATIM)
  list(APPEND _zl_asset_outputs "${_zl_atlas_dir}/${atlas}.png" "${_zl_atlas_dir}/${atlas}.json")
endforeach()

# An atlas whose folder was removed must not linger in the build for the game to load.
file(GLOB _zl_old_atlas_files "${_zl_atlas_dir}/*.json" "${_zl_atlas_dir}/*.png")
foreach(f IN LISTS _zl_old_atlas_files)
  get_filename_component(fname "${f}" NAME)
  string(REGEX MATCH "^[^.]+" fatlas "${fname}")
  if(NOT fatlas IN_LIST _zl_atlases)
    file(REMOVE "${f}")
  endif()
endforeach()

# --- Sounds ---------------------------------------------------------------------------------
file(GLOB _zl_sound_defs CONFIGURE_DEPENDS "${ZULAN_SOUND_DIR}/*.sound")
list(SORT _zl_sound_defs)
set(_zl_sound_dir "${ZULAN_ASSET_OUT}/sounds")
set(_zl_gensound "${CMAKE_SOURCE_DIR}/tools/sounds/gensound.sh")
set(_zl_sound_names "")
if(_zl_sound_defs AND NOT ZULAN_SOX)
  message(WARNING "sox not found (Debian package sox, installed by scripts/setup): no sounds are built")
  set(_zl_sound_defs "")
endif()
if(_zl_sound_defs AND NOT ZULAN_ESPEAK)
  message(WARNING "espeak-ng not found (installed by scripts/setup): voice lines are built as silence")
  set(ZULAN_ESPEAK espeak-ng)
endif()
foreach(def IN LISTS _zl_sound_defs)
  get_filename_component(name "${def}" NAME_WE)
  set(wav "${_zl_sound_dir}/${name}.wav")
  add_custom_command(
    OUTPUT "${wav}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${_zl_sound_dir}"
    COMMAND "${CMAKE_COMMAND}" -E env "SOX=${ZULAN_SOX}" "ESPEAK=${ZULAN_ESPEAK}"
            "${ZULAN_BASH}" "${_zl_gensound}" "${def}" "${wav}"
    DEPENDS "${def}" "${_zl_gensound}"
    COMMENT "Generating sound ${name}.wav"
    VERBATIM)
  list(APPEND _zl_asset_outputs "${wav}")
  list(APPEND _zl_sound_names "${name}")
endforeach()

file(GLOB _zl_old_wavs "${_zl_sound_dir}/*.wav")
foreach(f IN LISTS _zl_old_wavs)
  get_filename_component(fname "${f}" NAME_WE)
  if(NOT fname IN_LIST _zl_sound_names)
    file(REMOVE "${f}")
  endif()
endforeach()

add_custom_target(zulan_assets ALL DEPENDS ${_zl_asset_outputs})

function(_zl_wire_assets)
  if(TARGET zulan)
    add_dependencies(zulan zulan_assets)
  endif()
  if(TARGET zulan_tests)
    target_link_libraries(zulan_tests PRIVATE zl_atlaspack_core)
    target_compile_definitions(zulan_tests PRIVATE ZULAN_HAVE_ATLASPACK=1)
    if(ZULAN_SOX)
      target_compile_definitions(zulan_tests PRIVATE
        ZULAN_GENSOUND="${_zl_gensound}" ZULAN_SOX="${ZULAN_SOX}")
    endif()
  endif()
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL _zl_wire_assets)
