#!/usr/bin/env bash
# Runs a command in a network namespace of its own whose only interface is
# the loopback, up, for whatever starts the launcher's BitTorrent session
# with the product's settings (DHT, local peer discovery, UPnP, NAT-PMP):
# its servers on 127.0.0.1 and the programs it starts share the namespace,
# and nothing in it reaches any other network or the machine's own
# programs. An X server stays reachable through its socket file, which
# every namespace sees.
#
#   tools/own-network/run.sh command [argument...]
#
# As root the namespace is a plain one (unshare -n). Another user gets it
# inside a user namespace of its own (unshare -r -n), where the loopback is
# brought up as that namespace's root; the command then runs under the
# user's own ids again, in a user namespace nested inside, so that files,
# sockets and servers (nginx) see the user they expect.
#
# In the namespace, OWN_NETWORK holds its name (as /proc/self/ns/net reads),
# so a script that re-runs itself here can tell that it is inside.
#
# Where no namespace can be made, it says so in one line on stderr and
# exits with 125 without running the command.
set -euo pipefail

[ $# -gt 0 ] || { echo "usage: $0 command [argument...]" >&2; exit 2; }
PATH=$PATH:/usr/sbin:/sbin

uid=$(id -u)
gid=$(id -g)
if [ "$uid" = 0 ]; then
  namespace=(unshare --net)
  as_user=()
else
  namespace=(unshare --map-root-user --net)
  as_user=(unshare --map-user="$uid" --map-group="$gid")
fi

# Tried first on its own, so that a refusal of the system is told apart
# from a failure of the command.
# shellcheck disable=SC2016
inside='ip link set lo up && OWN_NETWORK=$(readlink /proc/self/ns/net) && export OWN_NETWORK && exec "$@"'
if ! refusal=$("${namespace[@]}" sh -c "$inside" sh "${as_user[@]}" true 2>&1); then
  refusal=${refusal//$'\n'/; }
  echo "$1: no network namespace of its own can be made here (${namespace[*]}: ${refusal:-refused}); nothing started" >&2
  exit 125
fi
exec "${namespace[@]}" sh -c "$inside" sh "${as_user[@]}" "$@"
