# Unity builds: each target's sources are compiled in batches, so that the
# standard and test library headers are parsed once per batch instead of
# once per file; that was over half of every file's compile time. Batches of
# 16 take a fifth less processor time than batches of 8 in each of the test
# command's builds, and still leave enough of them to keep two cores busy.
option(ORV_UNITY "Compile each target's sources in batches (unity build)" ON)
if(ORV_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  if(NOT DEFINED CMAKE_UNITY_BUILD_BATCH_SIZE)
    set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)
  endif()
endif()

# Files that keep a compile of their own (paths from the project's root):
# each defines an internal name (a static or anonymous-namespace function,
# constant or type, or a macro) that another file of its target has too.
# In one batch two such names are an error at best and, as overloads, may
# silently call the other file's helper at worst. A new file that collides
# joins the list (or renames its helper).
set(ORV_UNITY_SKIP
  engine/data/archive.cpp                             # (GCC -O3 inlines the stream reads into it and warns
                                                      #  of overflows that the read lengths rule out)
  engine/astreams/wav_stream.cpp                      # Invalid
  engine/platform/window/message_box_process.cpp      # the X headers' macros (None, Status, ...)
  engine/gfx/font_text.cpp                            # IsBreak
  engine/gfx/sprite_list.cpp                          # Signature
  world/map/map_object_index.cpp                      # FloorDiv
  world/scenario/scenario_tick.cpp                    # Draw
  world/scenario/scenario_weather.cpp                 # Draw
  world/scenario/script_interpreter.cpp               # Connected
  world/units/unit_combat.cpp                         # Global
  combat/battle_spells.cpp                            # ScaledFor, W
  combat/map_spell_effects.cpp                        # IsOneOf, ScaledFor, W
  combat/spell_draw.cpp                               # FieldOf, IsOneOf
  combat/spell_evaluation.cpp                         # IsOneOf, ScaledFor, W
  combat/spell_rules.cpp                              # ScaledFor
  ai/ai_acting.cpp                                    # IsCamped
  ai/ai_group_combat.cpp                              # BelowHalf, IsCamped
  script/conversation_markup.cpp                      # Upper
  frontend/main_menu_sessions.cpp                     # ListLeft, ListTop, ListWidth
  game/battle/fight_states.cpp                        # ResetAppTiming
  game/control/shell.cpp                              # Current
  game/map/map_window.cpp                             # Current, FieldSize, IsLocation, PanelWidth, SpellOf
  game/map/map_window_paint.cpp                       # FieldSize (also a world constant)
  game/map/small_map_window.cpp                       # CurrentOf
  game/panels/group_panel.cpp                         # CurrentOf
  game/pedia/creature_pedia.cpp                       # Binding, PageCursorSlot
  game/talk/diary_dialog.cpp                          # Binding, PageCursorSlot, TabInfos
  game/transfer/transfer_window.cpp                   # ButtonEntry, ReleaseWindowSprite, ScrollEntries, TileFrameEntry, TitlePlateEntry, WindowEntry
  tools/databuilder/video_builder.cpp                 # Pi
  tools/demodata/art/demo_faces.cpp                   # InEllipse, Size
  tools/demodata/art/demo_sprites.cpp                 # Add, Disc, Figure, Marker, Shape
  tools/demodata/rules/demo_rules.cpp                 # Spells
  tools/demodata/screens/demo_battle.cpp              # Line, Marker, Ring, Shape
  tools/demodata/screens/demo_city.cpp                # Make, Plate, Shape
  tools/demodata/screens/demo_map_screen.cpp          # Add, Shape
  tools/demodata/screens/demo_menu.cpp                # Figure, Marker, Plate, Premultiplied, Shape
  tools/demodata/screens/demo_panel_art.cpp           # Add, Premultiplied, Shape
  tools/demodata/screens/demo_scrolls.cpp             # Make, Shape
  tools/demodata/screens/demo_skin.cpp                # Make, MenuButton, Shape
  tests/engine/astreams/ax_stream_test.cpp            # Mono16
  tests/engine/data/damage_test.cpp                   # TItem
  tests/engine/gfx/kernels_test.cpp                   # Bytes
  tests/engine/gfx/font_test.cpp                      # Boxes, Loaded
  tests/engine/gfx/sprite_draw_test.cpp               # Key, Rgb565, Shape
  tests/engine/gfx/stored_classes_test.cpp            # Shape
  tests/world/map/map_drawing_test.cpp                # Layers, Picture
  tests/world/scenario/replay_test.cpp                # Record
  tests/world/scenario/unit_registry_test.cpp         # DieSprite
  tests/world/stored_classes_test.cpp                 # DieSprite, Picture, Sprite
  tests/world/units/unit_test.cpp                     # SetLevel
  tests/combat/battle_spells_test.cpp                 # its macros HP, ATT, DEF, ...
  tests/script/markup_test.cpp                        # ErrorOf, Framed
  tests/script/unit_group_commands_test.cpp           # Id
  tests/game/control/settings_test.cpp                # Current
  tests/game/panels/unit_detail_test.cpp              # Black, Effect
  tests/game/control/network_end_test.cpp             # TLink
  tests/game/talk/peer_answer_test.cpp                # Record, TLink
  tests/tools/demo_fighters_test.cpp                  # Ground
  tests/tools/video_player_test.cpp                   # Films
  # Files that keep an object of their own because they alone use the video
  # libraries: a program links them, and loads the libraries with some 130
  # more at every start, only where it calls them. In a batch they would come
  # along with whatever else of the batch a program uses.
  engine/platform/video/video_file.cpp
  engine/platform/video/video_player.cpp
  engine/platform/video/video_sound_output.cpp
  tools/demodata/demo_films.cpp
)

# Marks the listed files in the targets that compile them; called once every
# target exists.
function(orv_apply_unity_skips)
  set(skip "")
  foreach(file IN LISTS ORV_UNITY_SKIP)
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${file})
      message(FATAL_ERROR "ORV_UNITY_SKIP: ${file} does not exist")
    endif()
    list(APPEND skip ${PROJECT_SOURCE_DIR}/${file})
  endforeach()
  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(sub DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${sub})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
      get_target_property(type ${t} TYPE)
      if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
        continue()
      endif()
      get_target_property(sources ${t} SOURCES)
      foreach(source IN LISTS sources)
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${dir})
        if(path IN_LIST skip)
          set_source_files_properties(${path} TARGET_DIRECTORY ${t} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
      endforeach()
    endforeach()
  endwhile()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL orv_apply_unity_skips)
