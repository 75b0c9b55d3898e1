// The host functions that the plugin calls, with their arguments and the
// result a wrapper gives when the host lacks the function. The plugin's
// binding and the stand-in host are both generated from this one list.
//
// X(result type, name, result when missing, (parameters), (arguments))
#pragma once

#include "framework/Viewer_api.h"

using HostId = uint64_t;
using HostHandle = int32_t;

#define REMARKON_HOST_FUNCTIONS(X) \
    /* model and files */ \
    X(const wchar_t*, get_loaded_ifc_path, nullptr, (HostHandle h), (h)) \
    X(int32_t, get_loaded_ifc_files_count, 0, (HostHandle h), (h)) \
    X(const wchar_t*, get_loaded_ifc_filename, nullptr, (HostHandle h, int32_t index), (h, index)) \
    X(int32_t, file_was_added, 0, (HostHandle h), (h)) \
    X(int32_t, load_ifc, 0, (HostHandle h, const wchar_t* path), (h, path)) \
    X(double, get_unit_factor, 1.0, (HostHandle h), (h)) \
    X(HostId, calculate_object_id, 0, (HostHandle h, const char* ifcGuid), (h, ifcGuid)) \
    X(HostId, get_project, 0, (HostHandle h, HostId id), (h, id)) \
    X(int32_t, get_childs, 0, (HostHandle h, HostId id, HostId* ids, int32_t capacity), (h, id, ids, capacity)) \
    /* the sub-files of the open project */ \
    X(int32_t, begin_read_vlf_v2, 0, (HostHandle h, const wchar_t* name), (h, name)) \
    X(int64_t, read_vlf_v2, 0, (HostHandle h, void* buffer, int64_t count), (h, buffer, count)) \
    X(int64_t, get_vlf_size_v2, 0, (HostHandle h), (h)) \
    X(const wchar_t**, get_vlf_dir_file_list_v2, nullptr, (HostHandle h), (h)) \
    X(int32_t, save_vlf_sub_file_v2, 0, (HostHandle h, const wchar_t* path), (h, path)) \
    X(int32_t, begin_write_vlf_v2, 0, (HostHandle h, const wchar_t* name), (h, name)) \
    X(int32_t, write_vlf_v2, 0, (HostHandle h, const void* buffer, int64_t count), (h, buffer, count)) \
    X(void, need_save_vlf, , (HostHandle h, uint8_t flag), (h, flag)) \
    X(void, need_save_changes, , (HostHandle h, uint8_t flag), (h, flag)) \
    /* objects and their state */ \
    X(HostId, get_selected_id, 0, (HostHandle h), (h)) \
    X(HostId, get_all_objects_id, 0, (HostHandle h), (h)) \
    X(int32_t, get_all_objects, 0, (HostHandle h, HostId* ids, int32_t capacity), (h, ids, capacity)) \
    X(int32_t, get_selected, 0, (HostHandle h, HostId* ids, int32_t capacity), (h, ids, capacity)) \
    X(int32_t, get_visible, 0, (HostHandle h, HostId* ids, int32_t capacity), (h, ids, capacity)) \
    X(void, get_object_state, , (HostHandle h, const HostId* ids, viewer::ObjectState* states, int32_t count), (h, ids, states, count)) \
    X(int32_t, is_transparent, 0, (HostHandle h, HostId id), (h, id)) \
    X(int32_t, has_representation, 0, (HostHandle h, HostId id), (h, id)) \
    X(void, get_object_info, , (HostHandle h, const HostId* ids, viewer::ObjectInfo* infos, int32_t count), (h, ids, infos, count)) \
    X(void, get_object_info2, , (HostHandle h, const HostId* ids, viewer::ObjectInfo2* infos, int32_t count), (h, ids, infos, count)) \
    X(int32_t, get_object_properties, 0, (HostHandle h, HostId id, int32_t zero, viewer::PropertySetData* sets, int32_t capacity), (h, id, zero, sets, capacity)) \
    /* visibility, colours, selection */ \
    X(void, set_visible, , (HostHandle h, HostId id, int32_t visible), (h, id, visible)) \
    X(void, set_visible_object, , (HostHandle h, HostId id, int32_t visible), (h, id, visible)) \
    X(void, set_visible_many_objects, , (HostHandle h, const HostId* ids, int32_t count, int32_t visible), (h, ids, count, visible)) \
    X(void, set_object_active, , (HostHandle h, HostId id, uint8_t a, uint8_t b), (h, id, a, b)) \
    X(int32_t, retrieve_color, 0, (HostHandle h, HostId id, uint32_t* colour, void* second, uint8_t flag, uint8_t selector), (h, id, colour, second, flag, selector)) \
    X(int32_t, assign_color, 0, (HostHandle h, HostId id, uint32_t colour, void* p1, int32_t mode, void* p2), (h, id, colour, p1, mode, p2)) \
    X(int32_t, deactivate_color, 0, (HostHandle h, HostId id, int32_t mode, int32_t zero), (h, id, mode, zero)) \
    X(void, select, , (HostHandle h, HostId id, uint8_t selected), (h, id, selected)) \
    X(void, select_many, , (HostHandle h, const HostId* ids, int32_t count, int32_t mode), (h, ids, count, mode)) \
    X(void, invalidate, , (HostHandle h), (h)) \
    X(void, clear_measure, , (HostHandle h), (h)) \
    X(int32_t, item_command, 0, (HostHandle h, const wchar_t* item, const wchar_t* command), (h, item, command)) \
    /* camera, clipping planes, view state */ \
    X(void, set_camera_pos, , (HostHandle h, const viewer::CameraPosition* position), (h, position)) \
    X(void, get_direction_camera, , (HostHandle h, viewer::Camera* camera), (h, camera)) \
    X(void, set_direction_camera, , (HostHandle h, const viewer::Camera* camera), (h, camera)) \
    X(int32_t, get_cutting_planes, 0, (HostHandle h, viewer::CuttingPlane* planes, int32_t capacity), (h, planes, capacity)) \
    X(void, set_cutting_planes, , (HostHandle h, const viewer::CuttingPlane* planes, int32_t count), (h, planes, count)) \
    X(int32_t, get_view_state, 0, (HostHandle h, int32_t zero, uint8_t* bytes, int32_t capacity), (h, zero, bytes, capacity)) \
    X(void, set_view_state, , (HostHandle h, int32_t zero, const uint8_t* bytes, int32_t count), (h, zero, bytes, count)) \
    X(void, get_view_rect, , (HostHandle h, int32_t* rect), (h, rect)) \
    /* snapshot */ \
    X(void, set_screenshot_style, , (HostHandle h, int32_t style), (h, style)) \
    X(int32_t, render_screenshot, 0, (HostHandle h, int32_t width, int32_t height, uint8_t* pixels), (h, width, height, pixels)) \
    /* overlay drawing and picking */ \
    X(void, draw_absolute_line, , (HostHandle h, const viewer::LineRecord* line), (h, line)) \
    X(int32_t, draw_absolute_image, 1, (HostHandle h, const viewer::ImageRecord* image), (h, image)) \
    X(void, draw_label, , (HostHandle h, const viewer::Label* label), (h, label)) \
    X(int32_t, get_clicked_pos, 0, (HostHandle h, viewer::PickRecord* pick), (h, pick)) \
    X(int32_t, get_draw_object_id, 0, (HostHandle h), (h)) \
    /* ribbon and context menu */ \
    X(int32_t, create_group, 0, (HostHandle h, int32_t zero, const wchar_t* caption), (h, zero, caption)) \
    X(int32_t, create_button, 0, (HostHandle h, int32_t group, viewer::Callback callback), (h, group, callback)) \
    X(int32_t, create_dropdown_button, 0, (HostHandle h, int32_t group, viewer::Callback callback), (h, group, callback)) \
    X(int32_t, create_sub_button, 0, (HostHandle h, int32_t group, uint8_t flag), (h, group, flag)) \
    X(int32_t, create_sub_button2, 0, (HostHandle h, int32_t group, uint8_t flag, viewer::Callback callback), (h, group, flag, callback)) \
    X(void, add_button, , (HostHandle h, int32_t parent, int32_t button), (h, parent, button)) \
    X(void, add_separator, , (HostHandle h, int32_t parent, int32_t zero), (h, parent, zero)) \
    X(void, set_button_text, , (HostHandle h, int32_t button, const wchar_t* text, const wchar_t* hint), (h, button, text, hint)) \
    X(void, set_button_image, , (HostHandle h, int32_t button, const wchar_t* path), (h, button, path)) \
    X(void, set_button_small_image, , (HostHandle h, int32_t button, const wchar_t* path), (h, button, path)) \
    X(void, enable_button, , (HostHandle h, int32_t button, uint8_t enabled), (h, button, enabled)) \
    X(int32_t, clicked_button, 0, (HostHandle h), (h)) \
    X(void, begin_control_group, , (HostHandle h), (h)) \
    X(void, add_context_button, , (HostHandle h, int32_t button), (h, button)) \
    /* host file dialog */ \
    X(int32_t, open_file_dialog, 0, (HostHandle h, uint8_t flag), (h, flag)) \
    X(const wchar_t*, get_open_dialog_file_nr, nullptr, (HostHandle h, int32_t index), (h, index)) \
    /* language and look */ \
    X(const wchar_t*, get_language, nullptr, (HostHandle h), (h)) \
    X(int32_t, load_texts, 0, (HostHandle h, const wchar_t* path), (h, path)) \
    X(const wchar_t*, get_text, nullptr, (HostHandle h, const char* key), (h, key)) \
    X(uint32_t, get_gui_color, 0, (HostHandle h, int32_t colour), (h, colour)) \
    X(int32_t, get_gui_theme, 0, (HostHandle h), (h)) \
    X(int32_t, is_touch_mode, 0, (HostHandle h), (h)) \
    /* other plugins */ \
    X(void, get_plugin_status2, , (HostHandle h, const wchar_t* dll, viewer::PluginStatus* status), (h, dll, status)) \
    X(int32_t, send_plugin_massage, 0, (HostHandle h, const wchar_t* dll, viewer::PluginMessage* message), (h, dll, message)) \
    /* event registration, in the order the plugin registers them */ \
    X(void, on_measure_change, , (HostHandle h, viewer::Callback callback), (h, callback)) \
    X(void, on_model_clear, , (HostHandle h, viewer::Callback callback), (h, callback)) \
    X(void, on_main_form_close, , (HostHandle h, viewer::Callback callback), (h, callback)) \
    X(void, on_selection_change, , (HostHandle h, viewer::Callback callback), (h, callback)) \
    X(void, on_hover, , (HostHandle h, viewer::Callback callback), (h, callback)) \
    X(void, on_draw, , (HostHandle h, viewer::Callback callback), (h, callback)) \
    X(void, on_draw_object_click, , (HostHandle h, viewer::Callback callback), (h, callback)) \
    X(void, on_context_menu, , (HostHandle h, viewer::Callback callback), (h, callback)) \
    X(void, on_gallery_item_context_menu, , (HostHandle h, viewer::Callback callback), (h, callback)) \
    X(void, on_tab_change, , (HostHandle h, viewer::Callback callback), (h, callback)) \
    X(void, on_tab_sheet_placement, , (HostHandle h, viewer::Callback callback), (h, callback)) \
    X(void, on_tab_sheet_change, , (HostHandle h, viewer::Callback callback), (h, callback)) \
    X(void, on_plugin_message, , (HostHandle h, viewer::Callback callback), (h, callback)) \
    X(void, on_property_change, , (HostHandle h, viewer::Callback callback), (h, callback)) \
    X(void, on_object_list_changed, , (HostHandle h, viewer::Callback callback), (h, callback)) \
    X(void, on_model_load, , (HostHandle h, viewer::Callback callback), (h, callback)) \
    X(void, on_save_vlf, , (HostHandle h, viewer::Callback callback), (h, callback))

// Callback shapes of the events that pass arguments.
namespace viewer {
using IdCallback = void(VIEWER_CALL*)(int32_t);
using MessageCallback = uint8_t(VIEWER_CALL*)(const wchar_t* senderDll, PluginMessage* message);
}
