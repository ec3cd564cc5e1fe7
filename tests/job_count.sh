# The number of compiler and test jobs for the test scripts: CORVATINE_JOBS when set (a whole
# number of at least 1), otherwise the default given.
job_count() {
    local jobs=${CORVATINE_JOBS:-$1}
    if [[ ! $jobs =~ ^[1-9][0-9]*$ ]]; then
        echo "CORVATINE_JOBS must be a whole number of at least 1, not '$jobs'" >&2
        exit 1
    fi
    echo "$jobs"
}
