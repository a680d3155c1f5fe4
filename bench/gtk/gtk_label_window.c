// The baseline of the editor's process benchmarks: a GTK 4 window of the editor's size with one
// label, shown at once and left idle until it is closed or ended by a signal.
#include <gtk/gtk.h>

static gboolean g_closed = FALSE;

static gboolean OnCloseRequest(GtkWindow* window, gpointer data)
{
    (void)window;
    (void)data;
    g_closed = TRUE;
    return FALSE;
}

int main(void)
{
    gtk_init();
    GtkWidget* window = gtk_window_new();
    gtk_window_set_title(GTK_WINDOW(window), "Brightwave");
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 550);
    gtk_window_set_child(GTK_WINDOW(window), gtk_label_new("Kestrel II Program Editor"));
    g_signal_connect(window, "close-request", G_CALLBACK(OnCloseRequest), NULL);
    gtk_window_present(GTK_WINDOW(window));
    while (!g_closed)
        g_main_context_iteration(NULL, TRUE);
    return 0;
}
