# The hand-off panel script is kept as its own JavaScript file and compiled in.
zun_embed_files(zun_app handoff_panel_files ${CMAKE_CURRENT_LIST_DIR}
  ${CMAKE_CURRENT_LIST_DIR}/handoff_panel.js)
