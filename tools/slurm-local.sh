#!/usr/bin/env bash
# A one-node Slurm on this machine, to try tools/slurm-match.sh without a cluster: munged,
# slurmctld and slurmd (Debian's munge and slurm-wlm) under a minimal configuration for
# localhost kept in STATE (default /tmp/lumarix-slurm), leaving /etc/slurm alone. Run as root.
#
#   tools/slurm-local.sh start     configure, start the daemons and wait for the node to be idle
#   tools/slurm-local.sh stop      stop the daemons it started
#
# Then point the Slurm commands at the configuration:
#   export SLURM_CONF=/tmp/lumarix-slurm/slurm.conf
#   sbatch --array=1-4 --wait tools/slurm-match.sh marble.lumalook targets out
set -euo pipefail
state=${STATE:-/tmp/lumarix-slurm}
conf=$state/slurm.conf
socket=$state/munge/munge.socket.2

write_conf() {
  local host cpus memory
  host=$(hostname -s)
  # The node as slurmd sees it: its processors and memory.
  cpus=$(slurmd -C | sed -n 's/.* CPUs=\([0-9]*\).*/\1/p')
  memory=$(slurmd -C | sed -n 's/.* RealMemory=\([0-9]*\).*/\1/p')
  mkdir -p "$state/ctld" "$state/spool" "$state/log"
  cat >"$conf" <<CONF
ClusterName=lumarix-local
SlurmctldHost=$host
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$socket
CredType=cred/munge
StateSaveLocation=$state/ctld
SlurmdSpoolDir=$state/spool
SlurmctldPidFile=$state/slurmctld.pid
SlurmdPidFile=$state/slurmd.pid
SlurmctldLogFile=$state/log/slurmctld.log
SlurmdLogFile=$state/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
MpiDefault=none
NodeName=$host CPUs=$cpus RealMemory=$memory State=UNKNOWN
PartitionName=local Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
}

start() {
  write_conf
  mkdir -p "$state/munge"
  chown munge:munge "$state/munge"
  chmod 0755 "$state/munge"
  if ! munge --socket="$socket" -n </dev/null >/dev/null 2>&1; then
    # munged runs as the munge user, which owns the key.
    runuser -u munge -- munged --socket="$socket" --pid-file="$state/munge/munged.pid" \
      --log-file="$state/munge/munged.log" --seed-file="$state/munge/munged.seed"
  fi
  munge --socket="$socket" -n </dev/null | unmunge --socket="$socket" >/dev/null
  SLURM_CONF=$conf slurmctld -f "$conf"
  SLURM_CONF=$conf slurmd -f "$conf"
  for _ in $(seq 60); do
    if SLURM_CONF=$conf sinfo -h -o %T 2>/dev/null | grep -qx idle; then
      SLURM_CONF=$conf sinfo
      return 0
    fi
    sleep 1
  done
  echo "slurm-local: the node did not become idle; see $state/log" >&2
  return 1
}

stop() {
  local f
  for f in "$state/slurmd.pid" "$state/slurmctld.pid" "$state/munge/munged.pid"; do
    if [ -s "$f" ]; then kill "$(cat "$f")" 2>/dev/null || true; fi
  done
}

case ${1:-} in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
