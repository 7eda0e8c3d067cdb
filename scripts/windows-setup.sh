# Sourced by build-windows.sh and test-windows.sh: where the Windows builds go, and apt-get
# runs against a private copy of the machine's own Debian sources, for what the machine's
# configured sources do not offer (source packages, the backports suite).

BLOCKCODEC_WINDOWS_ROOT=${BLOCKCODEC_WINDOWS_ROOT:-$BLOCKCODEC_ROOT/build-windows}

# The Debian sources that this machine is configured with, as deb822 stanzas on standard
# output: those of its release's main suite (not -security), with the Types: field set to $1
# and, when $2 is given, the Suites: field set to $2. Nothing is written to the machine's apt
# configuration; the archive's address is taken from it at run time.
blockcodec_derived_debian_sources() {
    local types=$1 suite=${2:-}
    local codename
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    {
        if [ -f /etc/apt/sources.list.d/debian.sources ]; then
            awk -v RS= -v ORS='\n\n' -v codename="$codename" \
                '$0 ~ ("\nSuites:[^\n]*[ \t]" codename "([ \t\n]|$)")' \
                /etc/apt/sources.list.d/debian.sources
        fi
        # The older one-line form: "deb [options] URI suite components...".
        if [ -f /etc/apt/sources.list ]; then
            awk -v codename="$codename" '$1 == "deb" {
                    n = 2; if ($n ~ /^\[/) { while ($n !~ /\]$/) n++; n++ }
                    if ($(n + 1) != codename) next
                    components = ""; for (i = n + 2; i <= NF; i++) components = components " " $i
                    printf "Types: deb\nURIs: %s\nSuites: %s\nComponents:%s\n\n", $n, codename, components
                }' /etc/apt/sources.list
        fi
    } | sed -E "s/^Types:.*/Types: $types/" |
        if [ -n "$suite" ]; then sed -E "s/^Suites:.*/Suites: $suite/"; else cat; fi
}

# Runs apt-get with the sources of blockcodec_derived_debian_sources $2 $3 alone, its lists and
# cache in the private folder $1 (so that the machine's own apt state is left as it was), then
# the apt-get arguments that follow. Lists are fetched once per folder.
blockcodec_private_apt_get() {
    local folder=$1 types=$2 suite=$3
    shift 3
    mkdir -p "$folder/sources.list.d" "$folder/lists/partial" "$folder/cache/archives/partial"
    local options=(
        -o "Dir::Etc::SourceList=$folder/no-sources.list"
        -o "Dir::Etc::SourceParts=$folder/sources.list.d"
        -o "Dir::State::Lists=$folder/lists"
        -o "Dir::Cache=$folder/cache"
        -o "APT::Architectures=$(dpkg --print-architecture)"
        -o "APT::Sandbox::User=root"
    )
    if [ ! -f "$folder/lists-fetched" ]; then
        blockcodec_derived_debian_sources "$types" "$suite" >"$folder/sources.list.d/derived.sources"
        if [ ! -s "$folder/sources.list.d/derived.sources" ]; then
            echo "No Debian sources of this release found in /etc/apt to derive from." >&2
            return 1
        fi
        apt-get -qq "${options[@]}" update >&2 || return 1
        touch "$folder/lists-fetched"
    fi
    apt-get -qq "${options[@]}" "$@" >&2
}
