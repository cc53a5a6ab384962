# Sourced after xvfb_session.sh (and its launch_program) by the end-to-end
# snapshot test and by ./run: the snapshot offer answered as a person would,
# with the keyboard. Keys go through XTEST to the focused window.
# Provides: save_snapshot NAME, display_screenshot OUT.

# Answers the offer shown on stopping: Enter on the box (Yes is its default),
# NAME typed into the save dialog's name box, Enter. Waits for the dialog to
# close; the program writes the file right after.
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
    import -window "$wid" -crop 400x400+8+$(( menu + 8 )) +repage "$1"
}
