#!/usr/bin/env bash
# One take per task of a Slurm job array: line N + 1 of the list (a project
# path on a folder every node sees) for task N, run by pendravine-batch with
# the options that follow the list. "%a" in an option becomes the task's
# number, for a summary of its own: --summary out/summary-%a.json.
#
#   sbatch --array=0-N scripts/slurm/pendravine-batch.sbatch LIST.txt [OPTIONS...]
#
# PENDRAVINE_BATCH names the program when it is not on the PATH.
#SBATCH --job-name=pendravine-batch
#SBATCH --output=pendravine-batch-%A_%a.out
#SBATCH --cpus-per-task=1
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "Usage: sbatch --array=0-N pendravine-batch.sbatch LIST.txt [OPTIONS...]" >&2
  exit 2
fi
list=$1
shift
task=${SLURM_ARRAY_TASK_ID:-}
if [ -z "$task" ]; then
  echo "pendravine-batch.sbatch: run it as an array job (sbatch --array=0-N)." >&2
  exit 2
fi
project=$(sed -n "$((task + 1))p" "$list")
if [ -z "$project" ]; then
  echo "pendravine-batch.sbatch: $list has no line $((task + 1)) for task $task." >&2
  exit 2
fi
options=()
for option in "$@"; do options+=("${option//%a/$task}"); done
# "--": a project whose path starts with "-" is still a project.
exec "${PENDRAVINE_BATCH:-pendravine-batch}" --jobs 1 "${options[@]}" -- "$project"
