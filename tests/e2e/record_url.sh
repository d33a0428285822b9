#!/bin/sh
# Plays the user's default browser in the e2e runs: it only writes down the
# address it was asked to open.
printf '%s\n' "$1" >> "$HOME/opened-urls"
