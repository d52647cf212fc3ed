/* A host that includes every library's header in one translation unit. */
#include "Cardmoss.h"
#include "Drivemoss.h"
#include "Pagewick.h"
#include "Scanwort.h"
#include "Sealmoor.h"

int main(void) { return 0; }
