# Sourced by the window scripts that look for the window's balloon hint on
# the screen. The balloon's light yellow (8454143, #FFFF80) fills a band
# inside its body, which lies above-right of the mouse; SCALE is the
# window's device pixel ratio, a whole number. Needs xdotool and ImageMagick.

# balloon_pixels SHOT MOUSE_X MOUSE_Y SCALE: takes a screenshot into SHOT
# and prints how many pixels of the band, for the mouse at
# (MOUSE_X, MOUSE_Y), have the balloon's yellow.
balloon_pixels() {
  import -window root "$1" 2>/dev/null
  convert "$1" -crop "$((150 * $4))x$((20 * $4))+$(($2 + 20 * $4))+$(($3 - 45 * $4))" \
    +repage txt:- | grep -ci '#FFFF80'
}

# rest_mouse_for_balloon SHOT MOUSE_X MOUSE_Y SCALE LEAST TRIES PAUSE: the
# mouse comes to rest at (MOUSE_X, MOUSE_Y) from a few pixels away, then
# TRIES screenshots PAUSE seconds apart look for more than LEAST pixels of
# the balloon's yellow. Succeeds as soon as one shows them; SHOT holds the
# last screenshot taken.
rest_mouse_for_balloon() {
  xdotool mousemove $(($2 - 5)) $(($3 - 5))
  sleep "$7"
  xdotool mousemove "$2" "$3"
  for _ in $(seq "$6"); do
    sleep "$7"
    [ "$(balloon_pixels "$1" "$2" "$3" "$4")" -gt "$5" ] && return 0
  done
  return 1
}
