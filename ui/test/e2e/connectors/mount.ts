// The Connectors tab alone on a page, for its browser test.
import { createApp } from 'vue'
import '../../../shared/look/tokens.css'
import ConnectorsTab from '../../../panel/views/settings/ConnectorsTab.vue'

createApp(ConnectorsTab).mount('#app')
