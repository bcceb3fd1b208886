#!/usr/bin/env bash
# A test program run as a run of its own (tools/run_group.sh): its home,
# runtime and temporary folders are the run's, removed at its end, so that
# the toolkit makes no runtime folder of its own in the machine's /tmp.
#   own_run.sh PROGRAM [ARG...]
source "$(dirname "$0")/../tools/run_group.sh"
exec "$@"
