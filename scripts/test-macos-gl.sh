#!/usr/bin/env bash
# The GL that a Mac gives, on Mesa: OpenGL 4.1 core, GLSL 4.10, and none of the
# extensions that macOS does not offer. Runs the plug-in's GL tests and
# 'ffglhost validate --strict' in such a context (CI runs it after the suite).
#   bash scripts/test-macos-gl.sh            build/ (or $BUILD_DIR), built if needed
# The test programs: the FFGL layer, the plug-in through plugMain, the program
# cache, the frame pipeline, every pass program and the platform module (the
# rest drive the headless host or pure logic, which a Mac's GL does not change).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
tests=(ffgl plugin programcache pipeline passes platform)

# Offered by Mesa 22.3 at 4.1 but not by macOS: core only from OpenGL 4.2 on,
# or never part of Apple's OpenGL. Mesa keeps a few of them whatever is asked
# (it warns "cannot be disabled": KHR_debug, ARB_debug_output,
# ARB_direct_state_access, ARB_multi_bind and some more) and drops
# ARB_draw_indirect (4.0, which a Mac has) together with ARB_multi_draw_indirect.
mac_lacks=(
  # core in 4.2
  GL_ARB_base_instance GL_ARB_compressed_texture_pixel_storage GL_ARB_conservative_depth
  GL_ARB_map_buffer_alignment GL_ARB_shader_atomic_counters GL_ARB_shader_image_load_store
  GL_ARB_shading_language_420pack GL_ARB_shading_language_packing GL_ARB_texture_compression_bptc
  GL_ARB_transform_feedback_instanced
  # core in 4.3
  GL_ARB_arrays_of_arrays GL_ARB_ES3_compatibility GL_ARB_clear_buffer_object GL_ARB_compute_shader
  GL_ARB_copy_image GL_ARB_explicit_uniform_location GL_ARB_fragment_layer_viewport
  GL_ARB_framebuffer_no_attachments GL_ARB_internalformat_query2 GL_ARB_invalidate_subdata
  GL_ARB_multi_draw_indirect GL_ARB_program_interface_query GL_ARB_robust_buffer_access_behavior
  GL_ARB_shader_image_size GL_ARB_shader_storage_buffer_object GL_ARB_stencil_texturing
  GL_ARB_texture_buffer_range GL_ARB_texture_query_levels
  GL_ARB_texture_view GL_ARB_vertex_attrib_binding GL_KHR_debug
  # (GL_ARB_texture_storage_multisample, core in 4.3, stays: Mesa switches it
  # together with GL_ARB_texture_multisample, core in 3.2, which a Mac has:
  # without it the sample mask is an unknown enum)
  # core in 4.4
  GL_ARB_buffer_storage GL_ARB_clear_texture GL_ARB_enhanced_layouts GL_ARB_multi_bind
  GL_ARB_query_buffer_object GL_ARB_texture_mirror_clamp_to_edge GL_ARB_texture_stencil8
  GL_ARB_vertex_type_10f_11f_11f_rev
  # core in 4.5
  GL_ARB_clip_control GL_ARB_conditional_render_inverted GL_ARB_cull_distance GL_ARB_derivative_control
  GL_ARB_direct_state_access GL_ARB_ES3_1_compatibility GL_ARB_get_texture_sub_image
  GL_ARB_shader_texture_image_samples GL_ARB_texture_barrier GL_KHR_context_flush_control GL_KHR_robustness
  # core in 4.6
  GL_ARB_gl_spirv GL_ARB_indirect_parameters GL_ARB_pipeline_statistics_query GL_ARB_polygon_offset_clamp
  GL_ARB_shader_atomic_counter_ops GL_ARB_shader_draw_parameters GL_ARB_shader_group_vote
  GL_ARB_spirv_extensions GL_ARB_texture_filter_anisotropic GL_ARB_transform_feedback_overflow_query
  # never offered by macOS
  GL_ARB_debug_output GL_ARB_ES3_2_compatibility GL_ARB_gpu_shader_int64 GL_ARB_parallel_shader_compile
  GL_ARB_post_depth_coverage GL_ARB_robustness GL_ARB_seamless_cubemap_per_texture GL_ARB_shader_ballot
  GL_ARB_shader_clock GL_ARB_shader_stencil_export GL_ARB_shader_viewport_layer_array
  GL_ARB_texture_filter_minmax GL_AMD_conservative_depth GL_AMD_draw_buffers_blend
  GL_AMD_gpu_shader_int64 GL_AMD_multi_draw_indirect GL_AMD_pinned_memory GL_AMD_query_buffer_object
  GL_AMD_seamless_cubemap_per_texture GL_AMD_shader_stencil_export GL_AMD_shader_trinary_minmax
  GL_AMD_texture_texture4 GL_AMD_vertex_shader_layer GL_AMD_vertex_shader_viewport_index
  GL_ARM_shader_framebuffer_fetch_depth_stencil GL_EXT_EGL_image_storage GL_EXT_memory_object
  GL_EXT_memory_object_fd GL_EXT_polygon_offset_clamp GL_EXT_shader_framebuffer_fetch
  GL_EXT_shader_framebuffer_fetch_non_coherent GL_EXT_shader_integer_mix GL_EXT_texture_filter_minmax
  GL_EXT_texture_shadow_lod GL_EXT_texture_sRGB_R8 GL_EXT_texture_sRGB_RG8 GL_INTEL_shader_atomic_float_minmax
  GL_KHR_blend_equation_advanced GL_KHR_blend_equation_advanced_coherent GL_KHR_no_error
  GL_KHR_parallel_shader_compile GL_KHR_robust_buffer_access_behavior GL_KHR_texture_compression_astc_ldr
  GL_KHR_texture_compression_astc_sliced_3d GL_MESA_shader_integer_functions GL_NV_conditional_render
  GL_NV_copy_image GL_NV_shader_atomic_float
)

for t in "${tests[@]}"; do
  [ -x "$build/test_$t" ] || { bash "$root/scripts/build.sh"; break; }
done
export MESA_GL_VERSION_OVERRIDE=4.1 MESA_GLSL_VERSION_OVERRIDE=410
MESA_EXTENSION_OVERRIDE="$(printf -- '-%s ' "${mac_lacks[@]}")"
export MESA_EXTENSION_OVERRIDE

# Mesa writes its "cannot be disabled" warnings to standard output, once per
# context: kept out of the output and listed once at the end.
warnings=$(mktemp)
trap 'rm -f "$warnings"' EXIT
quiet() { tee -a "$warnings" | grep -v "^Warning: extension '.*' cannot be disabled$" || true; }
echo "== OpenGL 4.1 core as macOS offers it (MESA_GL_VERSION_OVERRIDE=4.1, ${#mac_lacks[@]} extensions off)"

for t in "${tests[@]}"; do
  echo "== test_$t"
  "$build/test_$t" --gtest_brief=1 |& quiet
done
echo "== ffglhost validate --strict"
"$build/ffglhost" validate --strict --level 1 "$build/KivLumivane.so" |& quiet
echo "== Mesa kept these on although asked to turn them off:"
grep -o "extension '.*' cannot be disabled" "$warnings" | sort -u | sed "s/^extension '\(.*\)'.*/   \1/"
