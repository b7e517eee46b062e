#!/bin/bash
# Every one-byte damage of a three-track "PLDefault" and of a three-item "Dmanage", each byte of
# the file set in turn to each of the 255 other values, read as the player reads them: none may be
# read in full and yet read as another list (other items, or a field changed but the one whose
# text the damaged byte stands in). The tests run the same sweep with the bytes that mean something
# to XML or UTF-8 only (NoOneByteDamageReadsInFullAsAnotherList in test_player_main and
# test_player_downloads); this runs it with every byte. Not part of tools/test.sh.
#   bash tools/fuzz/list_damages.sh
# Prints, for each list, the damages read, how many of them were read in full, and any read
# otherwise; exit code 0 when there are none.
set -uo pipefail
source "$(dirname "$0")/../harness.sh"
trap harness_cleanup EXIT

VELA_BUILD_TARGETS="test_player_main test_player_downloads" VELA_DELIVER_TARGETS=none harness_build tests || exit 1
harness_start_wine
rc=0
for program in test_player_main test_player_downloads; do
  echo "$program:"
  VELA_LIST_DAMAGES=all vela_wine "$RUN_DIR/tests/bin/$program.exe" \
    --gtest_filter='*.NoOneByteDamageReadsInFullAsAnotherList' || rc=1
done
harness_stop_wine
exit $rc
