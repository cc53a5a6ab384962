# Sourced after xvfb_session.sh by the end-to-end snapshot test and by ./run:
# the program started on the X server and driven with real input, as a person
# would: Start/Stop clicked, the snapshot offer answered with the keyboard,
# File > Exit. Keys go through XTEST to the focused window.
# Provides: start_program, click_start_stop, save_snapshot, display_screenshot,
# exit_by_menu; start_program sets wid and program_pid.

wid=""

# Copies the data files into the working folder WORK, starts EXE there and
# waits for its window.
start_program() {
    local exe=$1 data=$2 work=$3 f
    for f in fade2.pal e0.mp1; do
        [ -f "$data/$f" ] && cp "$data/$f" "$work/"
    done
    (cd "$work" && exec "$exe") &
    program_pid=$!
    wid=$(find_window Tarnscope)
}

# Height of the menu bar above the 420 x 471 client area.
menu_height() {
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    echo $(( HEIGHT - 471 ))
}

click_start_stop() {
    # Button2 is 75 x 25 at (200, 440) in the client area.
    xdotool mousemove --window "$wid" 237 $(( $(menu_height) + 452 )) click 1
}

# Answers the offer shown on stopping: Enter on the box (Yes is its default),
# NAME typed into the save dialog's name box, Enter. Waits for the dialog
# to close.
save_snapshot() {
    local box dialog i
    box=$(find_window "Save Image") || { echo "no snapshot offer" >&2; return 1; }
    xdotool windowfocus --sync "$box" && xdotool key Return
    dialog=$(find_window "Save As") || { echo "no save dialog" >&2; return 1; }
    xdotool windowfocus --sync "$dialog" && xdotool type --delay 20 "$1" && xdotool key Return
    for i in $(seq 1 100); do
        xdotool search --onlyvisible --name '^Save As$' >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    echo "the save dialog did not close" >&2
    return 1
}

# Saves the 400 x 400 display area of the window, at (8, 8) in the client
# area, as OUT.
display_screenshot() {
    import -window "$wid" -crop 400x400+8+$(( $(menu_height) + 8 )) +repage "$1"
}

exit_by_menu() {
    xdotool windowfocus --sync "$wid" && xdotool key alt+f
    sleep 0.5
    xdotool key x
}
