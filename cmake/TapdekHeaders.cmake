# The kit's public headers: what a door calls and what those headers need,
# by their project-rooted names (the call's context holds the caller's key
# decoder, so its header is among them). Only these are installed (under
# include/tapdek/, beside tapdek_kit.h and version.h); the rest of the kit
# (its *_internal.h steps, the readers, the platform's implementations) is
# the kit's own. A header added here must include only listed headers: the
# build.outside_door test compiles each alone from the installed tree.
set(TAPDEK_KIT_PUBLIC_HEADERS
  comm/comm.h
  comm/fossil_driver.h
  kit/call_facts.h
  kit/caller.h
  kit/chat/chat.h
  kit/connection/ansi_detect.h
  kit/connection/door_config.h
  kit/connection/graphics_detect.h
  kit/connection/line_choice.h
  kit/connection/port_and_exit.h
  kit/connection/startup.h
  kit/door_context.h
  kit/door_end.h
  kit/door_state.h
  kit/run_door.h
  kit/supervision/status_line.h
  kit/supervision/sysop_keys.h
  kit/supervision/time_watch.h
  kit/termio/box.h
  kit/termio/caller_keys.h
  kit/termio/colors.h
  kit/termio/display_file.h
  kit/termio/input.h
  kit/termio/keys.h
  kit/termio/menu.h
  kit/termio/output.h
  kit/termio/prompts.h
  platform/clock.h
  platform/error.h
  platform/file_system.h
  platform/pure/key_decoder.h
  platform/keyboard.h
  platform/line.h
  platform/line_opener.h
  platform/local_screen.h
  platform/shell.h
  platform/waiter.h
)

# The kit_testing component: FakeDoor and the fakes it is wired from, under
# the same names, beside tapdek_kit_testing.h.
set(TAPDEK_KIT_TESTING_HEADERS
  kit/connection/node_config.h
  kit/testing/fake_door.h
  kit/testing/sample_drop_files.h
  platform/fakes/fake_clock.h
  platform/fakes/fake_keyboard.h
  platform/fakes/fake_line.h
  platform/fakes/fake_screen.h
  platform/fakes/fake_services.h
)
