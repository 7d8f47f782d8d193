# Sourced by the set-up scripts: waits while another program (unattended upgrades after boot, a
# package manager window) holds the package system's locks, saying which program it waits for.

# apt itself waits this long for the locks too, for a program that takes them just after the check.
apt_lock_seconds=600
apt_lock_options=(-o "DPkg::Lock::Timeout=$apt_lock_seconds")

apt_lock_files=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock)

# Prints "PID COMMAND" of a process that holds one of the locks; fails when none does.
apt_lock_holder() {
    local file key pid dev inode
    for file in "${apt_lock_files[@]}"; do
        [ -e "$file" ] || continue
        # /proc/locks names a locked file by its device's major and minor numbers (hex) and its inode.
        read -r dev inode < <(stat -c '%d %i' "$file")
        key=$(printf '%02x:%02x:%s' $(((dev >> 8) & 0xfff)) $(((dev & 0xff) | ((dev >> 12) & 0xfff00))) "$inode")
        pid=$(awk -v key="$key" '$6 == key { print $5; exit }' /proc/locks)
        if [ -n "$pid" ]; then
            echo "$pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null || echo '?')"
            return 0
        fi
    done
    return 1
}

apt_wait_for_lock() {
    local holder waited=0 said=""
    while holder=$(apt_lock_holder); do
        if [ "$holder" != "$said" ]; then
            echo "Waiting for another program to finish with the package system: pid ${holder%% *} (${holder#* })"
            said=$holder
        fi
        if [ "$waited" -ge "$apt_lock_seconds" ]; then
            echo "error: the package system is still locked by pid ${holder%% *} after $((apt_lock_seconds / 60)) minutes" >&2
            return 1
        fi
        sleep 5
        waited=$((waited + 5))
    done
}
