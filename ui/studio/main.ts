import { createApp } from 'vue'
import '../shared/look/tokens.css'
import '../shared/look/windowPage.css'
import './studio.css'
import Studio from './Studio.vue'
import { installErrorReporter } from '../shared/bridge/errorReporter'

const app = createApp(Studio)
installErrorReporter(app, 'studio')
app.mount('#app')
