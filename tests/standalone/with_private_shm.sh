#!/bin/sh
# Runs the command with a /dev/shm of its own where the system allows it (root, unshare): JACK
# keeps its server registry there, which a server killed by a test run, or another user of this
# account, would otherwise share with the test's private server. Elsewhere the command runs as is.
if [ "$(id -u)" = 0 ] && command -v unshare > /dev/null 2>&1 \
   && unshare --mount --propagation private sh -c 'mount -t tmpfs -o mode=1777 tmpfs /dev/shm' 2> /dev/null; then
  exec unshare --mount --propagation private sh -c 'mount -t tmpfs -o mode=1777 tmpfs /dev/shm && exec "$@"' sh "$@"
fi
exec "$@"
