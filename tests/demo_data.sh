# Sourced by the test scripts. demo_data DATATOOL DIR [--loose]: the demo data
# set in DIR, copied from the run's shared one (demo_data_setup.sh) where
# there is one, else written by the tool.
demo_data() {
  if [ "${3:-}" = --loose ]; then form=loose; else form=packed; fi
  if [ -n "${ORV_TEST_DEMO_DATA:-}" ] && [ -f "$ORV_TEST_DEMO_DATA/complete" ]; then
    cp -R "$ORV_TEST_DEMO_DATA/$form" "$2"
  else
    "$1" build "$2" ${3:-} >/dev/null
  fi
}
