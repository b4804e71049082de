# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the checks that validate AppStream data: appstream_validate COMMAND ARGS... runs
# appstreamcli COMMAND --no-net --pedantic ARGS. AppStream 1.0 (Debian 13) warns when the data
# name no homepage, and quarn has none to name: that tag is taken as a note there. The 0.16
# validator (Debian 12) has no such tag and refuses to override a tag it does not know.
appstream_validate() {
    local command=$1 override=()
    shift
    case "$(appstreamcli --version)" in
        *"version: 0."*) ;;
        *) override=(--override=url-homepage-missing=info) ;;
    esac
    appstreamcli "$command" --no-net --pedantic "${override[@]}" "$@"
}
