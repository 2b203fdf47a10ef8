#!/usr/bin/env bash
# Makes the demo print templates (capture/templates/*.odt and *.doc) from their flat source.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
for kind in odt doc; do
  soffice --headless -env:UserInstallation="file://$profile" --convert-to "$kind" \
    --outdir "$top/capture/templates" "$top/capture/templates/Заявление.fodt"
done
