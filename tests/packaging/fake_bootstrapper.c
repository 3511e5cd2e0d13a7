/* Stands in for Microsoft's WebView2 bootstrapper in the installer's test: records how it was started. */
#include <windows.h>
#include <stdio.h>

int main(void) {
  FILE* record = fopen("C:\\bootstrapper-args.txt", "w");
  if (!record) {
    return 1;
  }
  fputs(GetCommandLineA(), record);
  return fclose(record) == 0 ? 0 : 1;
}
