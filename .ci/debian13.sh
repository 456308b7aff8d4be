# shellcheck shell=bash
# shellcheck disable=SC2154  # fail, $scratch and $debian13_root are .ci/run's
# The step debian13 of .ci/run, which sources this: a fresh Debian 13 root,
# made with debootstrap from the archive this machine's apt uses, where the
# README's first command runs as written, and then the steps below of
# .ci/run, on a clone. Needs from .ci/run: fail, $scratch and $debian13_root.
# It works only in the root and in files of its own, so it can run beside
# the other steps.

# What runs again in the root, after the README's first command.
debian13_steps=(formatting shellcheck tests libcxx windows arm64 static-analysis packages)

step_debian13() {
  local mirror readme_run log=$scratch/debian13-run.log steps_log=$scratch/debian13-steps.log
  local failed
  # apt's own placeholder, which apt-get expands.
  # shellcheck disable=SC2016
  mirror=$(apt-get indextargets --format '$(REPO_URI)' 'Created-By: Packages' |
    grep -v -- '-security' | head -n 1 || true)
  debootstrap --variant=minbase trixie "$debian13_root" ${mirror:+"$mirror"} \
    >"$scratch/debootstrap.log" 2>&1 || { tail -n 30 "$scratch/debootstrap.log"; fail "debootstrap"; }
  cp /etc/resolv.conf "$debian13_root/etc/resolv.conf"
  mount -t proc proc "$debian13_root/proc"
  mount --rbind /dev "$debian13_root/dev" && mount --make-rslave "$debian13_root/dev"
  mount --rbind /sys "$debian13_root/sys" && mount --make-rslave "$debian13_root/sys"
  git clone -q . "$debian13_root/srv/fifteen"
  readme_run=$(grep -m 1 '^apt-get update && apt-get install -y .*--preset run$' README.md) ||
    fail "the README gives no command that builds and runs the program"
  chroot "$debian13_root" bash -c "cd /srv/fifteen && $readme_run" 2>&1 | tee "$log" ||
    fail "the README's first command ended with status ${PIPESTATUS[0]}"
  [[ $'\n'$(<"$log")$'\n' == *$'\n15\n15\n'* ]] ||
    fail "the README's first command did not print 15 and 15"
  if ! chroot "$debian13_root" env CI=true bash /srv/fifteen/.ci/run "${debian13_steps[@]}" 2>&1 |
    tee "$steps_log"; then
    # The root's own summary names its steps that failed.
    failed=$(sed -n '/^=== summary: /,$s/^\([a-z0-9-]*\) *[0-9]* s  failed$/\1/p' "$steps_log")
    note_failure_lines "$(sed -n '/^=== summary: /,$p' "$steps_log")"
    fail "in the root, these steps failed: ${failed//$'\n'/, }"
  fi
  unmount_root
}

# Ends what still runs in the root (a Wine server would keep it busy), and
# unmounts all that was mounted into it.
unmount_root() {
  local process point
  for process in /proc/[0-9]*; do
    if [[ $(readlink "$process/root" 2>/dev/null) == "$debian13_root" ]]; then
      kill -KILL "${process#/proc/}" 2>/dev/null || true
    fi
  done
  for point in proc dev sys; do
    if mountpoint -q "$debian13_root/$point" 2>/dev/null; then
      umount -R "$debian13_root/$point"
    fi
  done
}

# At the end of the run, whatever its outcome: the scratch folder goes only
# once nothing is mounted inside the root, or the machine's /dev would go
# with it.
remove_scratch() {
  local mounted
  unmount_root
  mounted=$(awk -v root="$debian13_root/" 'index($2, root) == 1 { print $2 }' /proc/mounts)
  if [[ -n $mounted ]]; then
    printf 'Left %s in place: these are still mounted inside it:\n%s\n' "$scratch" "$mounted" >&2
    return
  fi
  rm -rf "$scratch"
}
