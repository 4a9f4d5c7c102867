#!/usr/bin/env bash
# Fails when code outside forms/ folders and app/ includes a Qt Widgets header,
# or when the engine includes anything from Qt.
set -u
src=${1:?source folder}
bad=0
while IFS= read -r f; do
  echo "widget header in logic code: $f"; bad=1
done < <(grep -rlE '#include *<(QtWidgets/|Q(Widget|Dialog|MainWindow|Application|MessageBox|PushButton|Label|LineEdit)\b)' \
           "$src" --include='*.h' --include='*.cpp' | grep -vE '/forms/|/app/')
while IFS= read -r f; do
  echo "Qt header in the table engine: $f"; bad=1
done < <(grep -rlE '#include *<Q' "$src/xbase" --include='*.h' --include='*.cpp')
exit $bad
